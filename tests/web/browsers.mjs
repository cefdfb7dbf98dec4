// What every browser test needs: the folder served on 127.0.0.1 by a small
// static server that remembers what was asked of it, and Debian's Chromium
// or Firefox ESR driven through puppeteer-core.

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.jpg': 'image/jpeg',
};

// Serves the files of one folder and nothing else, as they are, as a server
// that does not compress does; every request is kept with the status it got
// and the bytes it was sent. headers go with every file served. With
// gzipEncoded, .gz files are sent as a server that takes them for packed
// files of their own type sends them (Content-Encoding: gzip), and the
// browser unpacks them on the way.
export async function serveFolder(folder, { headers = {}, gzipEncoded = false } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(folder, path.normalize(name));
    const inside = file.startsWith(path.resolve(folder) + path.sep);
    if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      requests.push({ path: url.pathname, status: 404 });
      response.writeHead(404);
      response.end();
      return;
    }
    const bytes = fs.statSync(file).size;
    requests.push({ path: url.pathname, status: 200, bytes });
    const encoded = gzipEncoded && file.endsWith('.gz');
    const type = path.extname(encoded ? file.slice(0, -3) : file);
    response.writeHead(200, {
      'Content-Type': types[type] || 'application/octet-stream',
      'Content-Length': bytes,
      'Cache-Control': 'no-store',
      ...(encoded ? { 'Content-Encoding': 'gzip' } : {}),
      ...headers,
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Chromium draws WebGL with SwiftShader, headless; Firefox needs a display
// (DISPLAY, the test display) and draws with Mesa there. With realOutput
// both play their sound to the system's sound server (PulseAudio, as
// PULSE_SERVER names it), not to a stand-in: Chromium then runs in a window
// on the display too, since headless it plays to no device.
export async function launch(browser, { width = 1024, height = 768, realOutput = false } = {}) {
  if (browser === 'chromium') {
    return puppeteer.launch({
      browser: 'chrome',
      executablePath: process.env.INVITATION_CHROMIUM || '/usr/bin/chromium',
      headless: !realOutput,
      defaultViewport: { width, height },
      args: [
        '--no-sandbox',
        '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader',
        '--ignore-gpu-blocklist',
        `--window-size=${width},${height}`,
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows',
      ],
    });
  }
  if (browser === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.INVITATION_FIREFOX || '/usr/bin/firefox-esr',
      headless: false,
      defaultViewport: { width, height },
      extraPrefsFirefox: {
        'webgl.force-enabled': true,
        'media.autoplay.default': 0,
        // Without a sound card Firefox's AudioContext never leaves
        // "suspended", and the show gives its sound up. Firefox's own
        // stand-in output plays with no device, though slower than real
        // time here.
        'media.cubeb.force_mock_context': !realOutput,
        ...(realOutput ? { 'media.cubeb.backend': 'pulse' } : {}),
        'browser.shell.checkDefaultBrowser': false,
      },
    });
  }
  throw new Error(`unknown browser ${browser}`);
}

// Collects the console: every message with its type, in order.
export function recordConsole(page) {
  const lines = [];
  page.on('console', (message) => lines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => lines.push({ type: 'pageerror', text: String(error) }));
  return lines;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
