set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wpedantic -Werror)
# GCC 12 raises false alarms inside std::string at -O3, and the heavy work is in the libraries anyway.
add_compile_options($<$<CONFIG:Release>:-O2>)
add_compile_definitions(QT_NO_MESSAGELOGCONTEXT QT_DEPRECATED_WARNINGS)

if(ZAV_SANITIZERS)
    add_compile_options(-fsanitize=${ZAV_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${ZAV_SANITIZERS})
endif()

# What nearly every file includes, and what takes longest to parse.
set(ZAV_PRECOMPILED_HEADERS
    <algorithm> <array> <atomic> <chrono> <condition_variable> <functional> <memory> <mutex> <optional>
    <span> <string> <thread> <vector> <QDebug> <QObject> <QThread>)
