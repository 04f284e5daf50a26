#!/usr/bin/env bash
# Installs every Debian package Pelvaro needs to build, run and test, and only
# what is missing. Safe to run again: with everything present it does nothing.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  # hashing of the face buffers and traces (pelvaro-cli validate)
  libxxhash-dev
  clang libclang-rt-14-dev
  # OpenGL: headless EGL on Mesa, GLX for the window, GLU for tessellation
  libgl-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libglu1-mesa-dev mesa-utils
  # window, dialogs, images; FLTK's file dialog is GTK's where GTK 2 can be
  # loaded, which the window's tests drive
  libfltk1.3-dev fluid libx11-dev libstb-dev libpng-dev libgtk2.0-0
  # pelvaro-cli's plots and result files
  libcairo2-dev nlohmann-json3-dev
  # fonts
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation
  # GUI tests under a virtual X server
  xvfb xauth xdotool imagemagick x11-apps x11-utils
  # printing: a private CUPS server with a PDF queue in the tests
  cups printer-driver-cups-pdf libcups2-dev poppler-utils
  # installing and packaging: manual pages from --help, desktop entry check, .deb
  help2man desktop-file-utils man-db dpkg-dev file
  # the desktop files in use: a MIME database of their own (update-mime-database)
  # asked through GIO, AppStream validation
  shared-mime-info libglib2.0-bin appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo)
else
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: installing them needs root or sudo without a password; neither is available." >&2
  echo "install-deps: install them yourself with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${#missing[@]} package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
# cups' postinst complains that it cannot start the service on machines
# without a service manager; the tests start their own cupsd.
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
