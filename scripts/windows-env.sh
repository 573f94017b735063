# The Windows cross build: where it lives, the pinned SDK, and Wine. Sourced by scripts/build-windows,
# scripts/test-windows and scripts/package-windows.

TORVEL_WIN_BUILD_DIR="${TORVEL_WIN_BUILD_DIR:-build-windows}"
# The pinned toolchain prefix (Qt 6.4.2, QCoro, libsodium, nlohmann-json for x86_64-w64-mingw32);
# its BUILD.md sits beside the tarball.
TORVEL_WIN_SDK_TARBALL="${TORVEL_WIN_SDK_TARBALL:-../shared/windows-sdk/windows-sdk.tar.xz}"
TORVEL_WIN_SDK_SHA256="93818d17d4701a18a7c8c522571cee61cbf706df7b10b7b171ba04c9377f93b0"
TORVEL_WIN_SDK="$TORVEL_WIN_BUILD_DIR/windows-sdk"
# The runnable folder: the program with everything it loads, as installed.
TORVEL_WIN_APP_DIR="$TORVEL_WIN_BUILD_DIR/TorvelVPN"

TORVEL_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix qt6-base-dev-tools qt6-declarative-dev-tools qt6-shader-baker
  qt6-shadertools-dev wine wine64 xvfb xauth nsis imagemagick
)

# Unpacks the SDK into the build folder when it is not there yet, after checking the tarball.
torvel_windows_sdk() {
  [ -f "$TORVEL_WIN_SDK/lib/cmake/Qt6/qt.toolchain.cmake" ] && return 0
  if [ ! -f "$TORVEL_WIN_SDK_TARBALL" ]; then
    echo "The Windows SDK tarball is missing: $TORVEL_WIN_SDK_TARBALL (set TORVEL_WIN_SDK_TARBALL)" >&2
    return 1
  fi
  echo "$TORVEL_WIN_SDK_SHA256  $TORVEL_WIN_SDK_TARBALL" | sha256sum --check --status || {
    echo "The Windows SDK tarball does not match its pinned sha256: $TORVEL_WIN_SDK_TARBALL" >&2
    return 1
  }
  mkdir -p "$TORVEL_WIN_BUILD_DIR"
  rm -rf "$TORVEL_WIN_SDK.partial"
  mkdir "$TORVEL_WIN_SDK.partial"
  tar -xJf "$TORVEL_WIN_SDK_TARBALL" -C "$TORVEL_WIN_SDK.partial"
  mv "$TORVEL_WIN_SDK.partial/windows-sdk" "$TORVEL_WIN_SDK"
  rmdir "$TORVEL_WIN_SDK.partial"
}

# Wine with its own prefix inside the build folder, quiet, finding the SDK's DLLs.
torvel_wine_env() {
  local build_abs
  build_abs="$(cd "$TORVEL_WIN_BUILD_DIR" && pwd)"
  export WINEPREFIX="$build_abs/wineprefix"
  export WINEARCH=win64
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINEPATH="Z:${build_abs//\//\\}\\windows-sdk\\bin"
}

# Creates the Wine prefix once (the first start of Wine takes a while) and waits until it is ready.
torvel_wine_prefix() {
  torvel_wine_env
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX ..."
    wineboot --init >/dev/null 2>&1
  fi
  wineserver --wait
}

# torvel_wait_for <seconds> <command...>: polls the condition every 0.2 s.
torvel_wait_for() {
  local limit=$(( $1 * 5 )); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}

# Starts Xvfb on a free display, exports DISPLAY and sets TORVEL_XVFB_PID.
torvel_xvfb_start() {
  local fd display
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  TORVEL_XVFB_PID=$!
  read -r -t 30 display <&"$fd" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"
}
