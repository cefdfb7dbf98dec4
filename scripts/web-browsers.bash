# Sourced by the scripts that drive the browser build in real browsers
# (tests/web/prepare.sh, scripts/bench-web.sh), from the checkout's top.

# Installs the browsers and what drives them: Debian's packages, and
# puppeteer-core as tests/web's lockfile pins it, without a browser of its
# own.
prepare_web_browsers() {
  scripts/install-deps.sh web-test
  export PUPPETEER_SKIP_DOWNLOAD=1
  if [[ ! -d tests/web/node_modules/puppeteer-core ||
    tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
