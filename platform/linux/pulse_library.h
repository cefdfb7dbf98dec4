#pragma once

#include <pulse/pulseaudio.h>

// The few calls of libpulse the sound server's backend makes, found at run
// time: the program must run where no sound server and no libpulse were
// ever installed, and then plays through SDL.
struct PulseLibrary {
#define INVITATION_PULSE_CALLS(X)                                                                       \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)              \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)            \
    X(pa_threaded_mainloop_wait) X(pa_threaded_mainloop_signal) X(pa_threaded_mainloop_get_api)         \
    X(pa_threaded_mainloop_set_name) X(pa_proplist_new) X(pa_proplist_free) X(pa_proplist_sets)         \
    X(pa_context_new_with_proplist) X(pa_context_set_state_callback) X(pa_context_connect)             \
    X(pa_context_disconnect) X(pa_context_unref) X(pa_context_get_state) X(pa_stream_new_with_proplist) \
    X(pa_stream_set_state_callback) X(pa_stream_set_write_callback) X(pa_stream_connect_playback)       \
    X(pa_stream_disconnect) X(pa_stream_unref) X(pa_stream_get_state) X(pa_stream_begin_write)          \
    X(pa_stream_cancel_write) X(pa_stream_write) X(pa_stream_get_time)
#define INVITATION_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    INVITATION_PULSE_CALLS(INVITATION_PULSE_POINTER)
#undef INVITATION_PULSE_POINTER
};

// libpulse.so.0's calls, loaded on the first call; null when the library or
// any of the calls is missing.
const PulseLibrary* pulseLibrary();
