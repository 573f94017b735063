# Debian packages the build, the tests and the demo need. Sourced by scripts/test and scripts/demo.
TORVEL_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config lld
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-declarative-dev-tools qt6-tools-dev-tools
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt-labs-platform
  qcoro-qt6-dev nlohmann-json3-dev libsodium-dev
  libcpp-httplib-dev libsqlite3-dev libssl-dev openssl
  fonts-noto-cjk fonts-noto-color-emoji
  iproute2 procps util-linux mingw-w64
)

# Installs whatever of TORVEL_PACKAGES is missing; does nothing when all are present.
torvel_install_packages() {
  local missing=()
  local pkg
  for pkg in "${TORVEL_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# Configures and builds into $1 (default: build); TORVEL_BUILD_JOBS caps the compile jobs (default: all cores).
torvel_build() {
  local dir="${1:-build}"
  shift || true
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$dir" --parallel "${TORVEL_BUILD_JOBS:-$(nproc)}"
}
