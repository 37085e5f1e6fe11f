find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Multimedia)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFmpeg REQUIRED IMPORTED_TARGET
    libavcodec libavdevice libavfilter libavformat libavutil libswresample libswscale)
pkg_check_modules(Opus REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(Voice REQUIRED IMPORTED_TARGET speexdsp webrtc-audio-processing)
pkg_check_modules(Desktop REQUIRED IMPORTED_TARGET libpulse libudev xcb)
