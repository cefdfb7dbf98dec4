// The program starts as soon as the page has it, behind the start screen:
// it opens its fonts, pictures and music, sets up its sound output (its
// audio context suspended, since a browser plays sound only after the
// viewer's gesture) and draws its first frame, and then waits. The page
// calls Module.start() inside the viewer's click or key, which only lets
// the sound and the clock go. Until then the clock stands still (no music
// is heard, and the counter the show falls back on holds too), so show time
// 0 is still the first sample heard.
var viewerStart = {
  started: false,
  // The page's time (ms) the clock stood at while it waited, and how long
  // it waited.
  heldAt: -1,
  heldFor: 0,
  waiting: [],

  // The page's clock less the time spent waiting for the viewer.
  now: function () {
    var now = performance.now();
    if (!viewerStart.started) {
      if (viewerStart.heldAt < 0) viewerStart.heldAt = now;
      return viewerStart.heldAt;
    }
    return now - viewerStart.heldFor;
  },

  // Runs callback when the viewer starts the show, at once if it has.
  whenStarted: function (callback) {
    if (viewerStart.started) callback();
    else viewerStart.waiting.push(callback);
  },
};

Module['start'] = function () {
  if (viewerStart.started) return;
  if (viewerStart.heldAt >= 0) viewerStart.heldFor = performance.now() - viewerStart.heldAt;
  viewerStart.started = true;
  var waiting = viewerStart.waiting;
  viewerStart.waiting = [];
  waiting.forEach(function (callback) { callback(); });
};
