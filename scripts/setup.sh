#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) to build and test KOVA: cross
# compilers, Wine with Xvfb and Mesa, and the third-party libraries built for
# both Windows targets from Debian's own source packages. Idempotent: every
# step is skipped when its result is already present.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deps_root=${KOVA_DEPS:-/var/cache/kova-deps}
jobs=$(nproc)

log() { printf '[setup] %s\n' "$*"; }

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh must run as root (it installs packages)" >&2
    exit 1
  fi
}

packages=(
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine wine32 wine64 xvfb xauth x11-utils
  libgl1 libgl1:i386 libgl1-mesa-dri libglx-mesa0 libgl1-mesa-dri:i386 libglx-mesa0:i386
  pocl-opencl-icd ocl-icd-libopencl1
  libstb-dev fonts-liberation googletest
  libfreetype-dev libjpeg-dev nlohmann-json3-dev libxml2-utils lua5.4 glslang-tools
  cmake make g++ pkg-config dpkg-dev ca-certificates python3
  clang-14 libclang-rt-14-dev llvm-14 libbullet-dev
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    dpkg --add-architecture i386
    missing+=(force-update)
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    log "packages present"
    return
  fi
  log "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
}

# The Debian archive the machine's own apt sources name, so that added
# suites come from the same mirror as the binaries.
debian_mirror() {
  local uri
  uri=$( { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } \
        | grep -E '^(deb |URIs:)' | grep -oE 'https?://[^ ]+' | grep -v -e security -e cloud.google -e nodesource -e kova \
        | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

add_apt_source() { # file type suite
  local list=/etc/apt/sources.list.d/$1 uri keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$list" ] && return 1
  uri=$(debian_mirror)
  log "adding $2 $3 from $uri"
  {
    echo "Types: $2"
    echo "URIs: $uri"
    echo "Suites: $3"
    echo "Components: main"
    [ -f "$keyring" ] && echo "Signed-By: $keyring"
  } > "$list"
}

enable_deb_src() {
  add_apt_source kova-deb-src.sources deb-src bookworm || return 0
  apt-get update -qq
}

# Where the kernel runs no 32-bit code (IA-32 emulation off), 32-bit Wine
# runs through qemu-user, registered per test session inside a private
# namespace (tools/wine-session). Bookworm's qemu 7.2 makes every 32-bit
# Wine process spend about a minute starting, so it comes from
# bookworm-backports. KOVA_WINE_EMULATE32=1 installs it on any host.
install_emulation() {
  . "$here/tools/wine-host.sh"
  if host_runs_32bit && [ "${KOVA_WINE_EMULATE32:-0}" != 1 ]; then
    log "this host runs 32-bit code: no emulation needed"
    return
  fi
  local have
  have=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
  if [ -n "$have" ] && dpkg --compare-versions "$have" ge 1:8; then
    log "qemu-user-static $have present"
    return
  fi
  if [ "${KOVA_WINE_EMULATE32:-0}" = 1 ]; then
    log "32-bit emulation asked for (KOVA_WINE_EMULATE32=1): installing qemu-user-static from bookworm-backports"
  else
    log "this host runs no 32-bit code: installing qemu-user-static from bookworm-backports"
  fi
  add_apt_source kova-backports.sources deb bookworm-backports || true
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -t bookworm-backports qemu-user-static >/dev/null
}

fetch_source() { # package -> prints the unpacked source folder
  local pkg=$1 dest=$deps_root/src
  mkdir -p "$dest"
  local dir
  dir=$(find "$dest" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$dest" && apt-get source -qq "$pkg" >/dev/null 2>&1)
    dir=$(find "$dest" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)
  fi
  [ -n "$dir" ] || { echo "could not unpack the source of $pkg" >&2; exit 1; }
  echo "$dir"
}

build_glew() { # triple
  local triple=$1 src ver out
  src=$(fetch_source glew)
  ver=$(basename "$src" | sed 's/^glew-//')
  out=$deps_root/$triple/glew-$ver
  [ -f "$out/lib/libglew32.a" ] && return
  log "building GLEW $ver for $triple"
  mkdir -p "$out/lib" "$out/include/GL"
  cp "$src"/include/GL/*.h "$out/include/GL/"
  "$triple-gcc" -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$src/include" -c "$src/src/glew.c" -o "$out/glew.o"
  "$triple-ar" rcs "$out/lib/libglew32.a" "$out/glew.o"
  rm -f "$out/glew.o"
}

build_irrxml() { # triple
  local triple=$1 src ver out
  src=$(fetch_source irrlicht)
  ver=$(basename "$src" | sed 's/^irrlicht-//')
  # -r2: the archive also defines the decimal points of irrlicht's float
  # parser, which live in Irrlicht.cpp, outside the XML reader.
  # -r3: the 32-bit reader does its float arithmetic in SSE2 as the program
  # does, so that both builds read an options file's number alike (x87's
  # wider intermediates read the same text as another float).
  out=$deps_root/$triple/irrxml-$ver-r3
  [ -f "$out/lib/libirrxml.a" ] && return
  log "building the irrXML reader of irrlicht $ver for $triple"
  mkdir -p "$out/lib" "$out/include"
  local inc=$src/include srcdir=$src/source/Irrlicht
  # Only the XML reader: irrXML.h and the headers it pulls in.
  for h in irrXML.h irrTypes.h irrString.h irrArray.h irrAllocator.h heapsort.h irrMath.h IrrCompileConfig.h fast_atof.h; do
    [ -f "$inc/$h" ] && cp "$inc/$h" "$out/include/"
  done
  cp "$srcdir/CXMLReaderImpl.h" "$out/include/"
  local fp_flags=()
  [ "$triple" = i686-w64-mingw32 ] && fp_flags=(-msse2 -mfpmath=sse)
  "$triple-g++" -O2 -w "${fp_flags[@]}" -D_IRR_STATIC_LIB_ -I"$inc" -I"$srcdir" -c "$srcdir/irrXML.cpp" -o "$out/irrXML.o"
  printf '#include "irrString.h"\nnamespace irr { namespace core { irr::core::stringc LOCALE_DECIMAL_POINTS("."); } }\n' \
    > "$out/decimal_points.cpp"
  "$triple-g++" -O2 -w -D_IRR_STATIC_LIB_ -I"$inc" -c "$out/decimal_points.cpp" -o "$out/decimal_points.o"
  "$triple-ar" rcs "$out/lib/libirrxml.a" "$out/irrXML.o" "$out/decimal_points.o"
  rm -f "$out/irrXML.o" "$out/decimal_points.o" "$out/decimal_points.cpp"
}

build_googletest() { # triple
  local triple=$1 ver out
  ver=$(dpkg-query -W -f='${Version}' googletest | sed 's/[^0-9A-Za-z.]/_/g')
  out=$deps_root/$triple/googletest-$ver
  [ -f "$out/lib/libgtest.a" ] && return
  log "building GoogleTest $ver for $triple"
  local b=$deps_root/build/googletest-$triple
  rm -rf "$b"
  cmake -S /usr/src/googletest -B "$b" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -Dgtest_disable_pthreads=OFF \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  cmake --install "$b" >/dev/null
  rm -rf "$b"
}

build_bullet() { # triple (64-bit only: the physics plug-in is a host DLL)
  local triple=$1 src ver out
  src=$(fetch_source bullet)
  ver=$(basename "$src" | sed 's/^bullet-//')
  out=$deps_root/$triple/bullet-$ver
  [ -f "$out/lib/libBulletSoftBody.a" ] && return
  log "building Bullet $ver for $triple"
  local s=$src/src obj=$out/obj
  rm -rf "$obj"
  mkdir -p "$obj" "$out/lib" "$out/include"
  # Only the libraries the plug-in links; Bullet's own unity sources keep the
  # build to a handful of compiler runs, run side by side.
  local units=(
    LinearMath:btLinearMathAll.cpp
    BulletCollision:btBulletCollisionAll.cpp
    BulletDynamics:btBulletDynamicsAll.cpp
  )
  local f
  for f in $(sed -n '/^SET(BulletSoftBody_SRCS/,/^)/p' "$s/BulletSoftBody/CMakeLists.txt" | grep '\.cpp'); do
    units+=("BulletSoftBody:BulletSoftBody/$f")
  done
  printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} sh -c '
    lib=${1%%:*}; file=${1#*:}; name=$(echo "$file" | tr / _)
    mkdir -p "$3/$lib"
    exec "$2-g++" -O2 -w -DNDEBUG -DBT_NO_PROFILE -I"$4" -c "$4/$file" -o "$3/$lib/${name%.cpp}.o"
  ' _ {} "$triple" "$obj" "$s"
  local lib
  for lib in LinearMath BulletCollision BulletDynamics BulletSoftBody; do
    "$triple-ar" rcs "$out/lib/lib$lib.a.tmp" "$obj/$lib"/*.o
    (cd "$s" && find "$lib" -name '*.h' -exec cp --parents {} "$out/include/" \;)
  done
  cp "$s"/btBulletCollisionCommon.h "$s"/btBulletDynamicsCommon.h "$out/include/"
  # The soft-body archive is the marker of a finished build: rename it last.
  for lib in LinearMath BulletCollision BulletDynamics BulletSoftBody; do
    mv "$out/lib/lib$lib.a.tmp" "$out/lib/lib$lib.a"
  done
  rm -rf "$obj"
}

need_root
install_packages
enable_deb_src
install_emulation
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  build_glew "$triple"
  build_irrxml "$triple"
  build_googletest "$triple"
done
build_bullet x86_64-w64-mingw32
log "done: third-party libraries under $deps_root"
