# Debian packages the build and the tests need, and a function that installs the missing ones.
# Sourced by the other scripts.

ZORVAL_BUILD_PACKAGES=(cmake make g++ pkg-config libncurses-dev libsixel-dev zlib1g-dev
  libhowardhinnant-date-dev nlohmann-json3-dev libical-dev libcli11-dev tzdata libcairo2-dev libpng-dev libfreetype-dev fonts-dejavu-core liberfa-dev
  libboost-dev libsystemd-dev)
# The harmonic analysis's least squares.
ZORVAL_BUILD_PACKAGES+=(libeigen3-dev)
# The Python module (cmake -DZORVAL_PYTHON=ON) and its tests.
ZORVAL_BUILD_PACKAGES+=(pybind11-dev python3-dev)
# zorval-tides mqtt: the MQTT client library.
ZORVAL_BUILD_PACKAGES+=(libmosquitto-dev)
ZORVAL_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux
  clang libclang-rt-14-dev nodejs cups cups-client printer-driver-cups-pdf poppler-utils
  xterm xvfb x11-apps fonts-dejavu-core python3 strace util-linux mount)
# NOAA's yearly node factors and constants (a peer predictor's data, read through its library).
ZORVAL_TEST_PACKAGES+=(libtcd-dev xtide-data)
# The Python module's tests.
ZORVAL_TEST_PACKAGES+=(python3-pytest python3-pandas python3-numpy python3-matplotlib)
# The MQTT tests' broker (and its password tool).
ZORVAL_TEST_PACKAGES+=(mosquitto)
# The completions' test drives an interactive zsh.
ZORVAL_TEST_PACKAGES+=(zsh)
# The Debian packages' build and checks (scripts/package, tests/packages).
ZORVAL_TEST_PACKAGES+=(build-essential debhelper dh-python dpkg-dev fakeroot lintian)
# The web tests' browser and the server's load test.
ZORVAL_TEST_PACKAGES+=(chromium wrk)
# The server's metrics read back by Prometheus' own parser.
ZORVAL_TEST_PACKAGES+=(python3-prometheus-client)
# Replicas of the server behind a balancer.
ZORVAL_TEST_PACKAGES+=(haproxy)
# npm comes with some Node.js installations; Debian packages it apart.
if ! command -v npm >/dev/null 2>&1; then
  ZORVAL_TEST_PACKAGES+=(npm)
fi

# ensure_packages package...: installs what is missing when running as root, otherwise says
# exactly what to install and fails.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# The number of parallel jobs for builds and tests.
zorval_jobs() {
  nproc 2>/dev/null || echo 2
}
