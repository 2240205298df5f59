# Helpers shared by every subsystem folder.
#
# A subsystem folder is one static library built from every source below it,
# subfolders included, except its tests/ folders and any subfolder that has a
# CMakeLists.txt of its own (a library of its own: a kernel, an emulator, the
# subsystem's widgets in ui/). The tests of a library live in tests/ folders
# beside the code they test and form one GoogleTest binary labelled with the
# library's name.
#
# Two tiers. Core libraries link Qt Core and Gui only; GUI libraries (flag GUI)
# add Widgets and OpenGL. A core library never links a GUI one: the check at
# the end of the configure step refuses it.

# Settings every library shares.
add_library(qel_common INTERFACE)
target_include_directories(qel_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(qel_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
# Functions built for several processor levels are resolved by the loader
# before a sanitizer's runtime starts: sanitizer builds keep one version.
if(CMAKE_CXX_FLAGS MATCHES "sanitize")
  target_compile_definitions(qel_common INTERFACE QEL_NO_VECTOR_CLONES)
endif()

add_library(qel_core INTERFACE)
target_link_libraries(qel_core INTERFACE qel_common Qt6::Core Qt6::Gui Threads::Threads)

add_library(qel_gui INTERFACE)
target_link_libraries(qel_gui INTERFACE qel_core Qt6::Widgets Qt6::OpenGL
  Qt6::OpenGLWidgets OpenGL::GL OpenGL::GLU)

# One precompiled header per tier; a library reuses the one of its tier.
if(QEL_USE_PCH)
  set(_pch_headers
    <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QMap> <QtCore/QByteArray> <QtCore/QObject> <QtCore/QMutex>
    <QtGui/QImage> <vector> <string> <memory> <cmath> <cstdint> <cstdio>)
  add_library(qel_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(qel_pch PUBLIC qel_core)
  target_precompile_headers(qel_pch PUBLIC ${_pch_headers})
  add_library(qel_pch_gui STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(qel_pch_gui PUBLIC qel_gui)
  target_precompile_headers(qel_pch_gui PUBLIC ${_pch_headers} <QtWidgets/QWidget>)
endif()

# Unity build (QEL_UNITY): the sources of a target are compiled in groups of
# QEL_UNITY_BATCH, a header shared by a group read once; scripts/unity-groups.py
# keeps sources that define the same private names apart.
function(_qel_unity target)
  if(NOT QEL_UNITY)
    return()
  endif()
  get_target_property(_all ${target} SOURCES)
  set(_abs "")
  foreach(s IN LISTS _all)
    if(s MATCHES "\\.cpp$")
      get_filename_component(s ${s} ABSOLUTE)
      list(APPEND _abs ${s})
    endif()
  endforeach()
  execute_process(COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/unity-groups.py ${QEL_UNITY_BATCH} ${_abs}
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "unity-groups.py failed for ${target}")
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(l IN LISTS _lines)
    if(l MATCHES "^([^|]+)\\|(.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
                                  PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A fixture in an unnamed namespace is a base of its tests' classes; GCC
  # says so for every source a group includes (never for a unit's own file).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/scripts/unity-groups.py ${PROJECT_SOURCE_DIR}/scripts/unity-exclude.txt)
endfunction()

set_property(GLOBAL PROPERTY QEL_ALL_LIBS "")
set_property(GLOBAL PROPERTY QEL_CORE_LIBS "")
set_property(GLOBAL PROPERTY QEL_GUI_LIBS "")

# Sources below the current folder that belong to its library.
function(_qel_sources out pattern_kind)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE _cm RELATIVE ${_dir} CONFIGURE_DEPENDS ${_dir}/*/CMakeLists.txt)
  if(pattern_kind STREQUAL "TESTS")
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
    list(FILTER _all INCLUDE REGEX "/tests/")
  else()
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.qrc)
    list(FILTER _all EXCLUDE REGEX "/tests/")
    list(FILTER _all EXCLUDE REGEX "/main\\.cpp$")
  endif()
  list(FILTER _all EXCLUDE REGEX "/data/")
  foreach(c IN LISTS _cm)
    get_filename_component(_sub ${c} DIRECTORY)
    list(FILTER _all EXCLUDE REGEX "^${_dir}/${_sub}/")
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# qel_add_library(<name> [GUI|NOQT] [DEPS <libs>...] [LIBS <public>...] [PRIVATE_LIBS <private>...])
# NOQT: a library that links no Qt at all (the geometry kernel).
function(qel_add_library name)
  cmake_parse_arguments(A "GUI;NOQT" "" "DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  _qel_sources(_src SOURCES)
  if(NOT _src)
    # A folder whose code has not arrived yet: nothing to build, still linkable.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qel_core ${A_DEPS} ${A_LIBS})
    set_target_properties(${name} PROPERTIES QEL_GUI "${A_GUI}")
    return()
  endif()
  add_library(${name} STATIC ${_src})
  if(A_NOQT)
    target_link_libraries(${name} PUBLIC qel_common Threads::Threads ${A_DEPS} ${A_LIBS})
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES QEL_GUI "" QEL_NOQT ON)
    set_property(GLOBAL APPEND PROPERTY QEL_CORE_LIBS ${name})
    set_property(GLOBAL APPEND PROPERTY QEL_ALL_LIBS ${name})
    return()
  endif()
  if(A_GUI)
    set(_tier qel_gui)
    set(_pch qel_pch_gui)
    set_property(GLOBAL APPEND PROPERTY QEL_GUI_LIBS ${name})
  else()
    set(_tier qel_core)
    set(_pch qel_pch)
    set_property(GLOBAL APPEND PROPERTY QEL_CORE_LIBS ${name})
  endif()
  target_link_libraries(${name} PUBLIC ${_tier} ${A_DEPS} ${A_LIBS})
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
  if(QEL_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM ${_pch})
  endif()
  _qel_unity(${name})
  set_target_properties(${name} PROPERTIES QEL_GUI "${A_GUI}")
  set_property(GLOBAL APPEND PROPERTY QEL_ALL_LIBS ${name})
endfunction()

# qel_add_tests(<lib> [LIBS <extra>...] [RESOURCE_LOCK <name>]): every
# tests/ folder below the current one (sub-libraries excepted) as one binary.
# GUI libraries' tests run under a QApplication, core ones under a
# QGuiApplication. RESOURCE_LOCK: the tests share something with other test
# entries (fixed TCP ports) and never run beside them.
function(qel_add_tests lib)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  _qel_sources(_src TESTS)
  if(NOT _src)
    return()
  endif()
  set(t ${lib}_tests)
  add_executable(${t} ${_src})
  get_target_property(_gui ${lib} QEL_GUI)
  get_target_property(_type ${lib} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    set(_noqt OFF)
  else()
    get_target_property(_noqt ${lib} QEL_NOQT)
  endif()
  if(_noqt)
    target_link_libraries(${t} PRIVATE ${lib} ${A_LIBS} GTest::gtest GTest::gtest_main)
    set(_pch "")
  elseif(_gui)
    target_link_libraries(${t} PRIVATE ${lib} ${A_LIBS} qel_testmain_gui)
    set(_pch qel_pch_gui)
  else()
    target_link_libraries(${t} PRIVATE ${lib} ${A_LIBS} qel_testmain)
    set(_pch qel_pch)
  endif()
  if(QEL_USE_PCH AND _pch)
    target_precompile_headers(${t} REUSE_FROM ${_pch})
  endif()
  target_compile_definitions(${t} PRIVATE
    QEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  _qel_unity(${t})
  set(_lock "")
  if(A_RESOURCE_LOCK)
    set(_lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  # Discovered once the folder has registered its window tests (below),
  # which the discovered ones leave out.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qel_discover_tests [[${t}]] [[${lib}]] [[${_lock}]])")
endfunction()

function(_qel_discover_tests t lib lock)
  get_target_property(_all ${t} QEL_WINDOW_ALL)
  if(_all)
    return()
  endif()
  get_target_property(_window ${t} QEL_WINDOW_FILTERS)
  set(_filter "")
  if(_window)
    list(JOIN _window ":" _window)
    set(_filter TEST_FILTER "-${_window}")
  endif()
  # The binaries list their tests when CTest starts them: on a busy machine
  # that may take longer than the module's five seconds.
  gtest_discover_tests(${t}
    ${_filter}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES LABELS ${lib}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QEL_TEST=1"
               ${lock})
endfunction()

# qel_add_window_tests(<lib> <name>=<filter>... [PLATFORM <qpa>] [TIMEOUT <s>]
#                      [LABELS <extra>...])
# Tests that show windows with OpenGL views run under a virtual X server of
# their own with Mesa (scripts/xvfb-test.sh): each <name>=<filter> is a test
# <lib>_<name> running the tests of <lib>_tests its GoogleTest filter
# selects (an empty filter: all of them), on Qt's xcb platform unless
# PLATFORM names another. Those tests are left out of the ones qel_add_tests
# discovers, which run on the offscreen platform where they could only skip
# themselves for want of OpenGL: each test is registered once. Without
# xvfb-run nothing is registered here and the discovered tests keep them.
function(qel_add_window_tests lib)
  cmake_parse_arguments(A "" "PLATFORM;TIMEOUT" "LABELS" ${ARGN})
  set(t ${lib}_tests)
  find_program(XVFB_RUN xvfb-run)
  if(NOT QEL_BUILD_TESTS OR NOT XVFB_RUN OR NOT TARGET ${t})
    return()
  endif()
  if(NOT A_PLATFORM)
    set(A_PLATFORM xcb)
  endif()
  foreach(_group IN LISTS A_UNPARSED_ARGUMENTS)
    string(FIND "${_group}" "=" _at)
    string(SUBSTRING "${_group}" 0 ${_at} _name)
    math(EXPR _at "${_at} + 1")
    string(SUBSTRING "${_group}" ${_at} -1 _filter)
    if(_filter STREQUAL "")
      add_test(NAME ${lib}_${_name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/xvfb-test.sh $<TARGET_FILE:${t}>)
      set_property(TARGET ${t} PROPERTY QEL_WINDOW_ALL ON)
    else()
      add_test(NAME ${lib}_${_name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/xvfb-test.sh $<TARGET_FILE:${t}>
                                            --gtest_filter=${_filter})
      set_property(TARGET ${t} APPEND PROPERTY QEL_WINDOW_FILTERS ${_filter})
    endif()
    # (The GL driver keeps allocations past its unloading; they are not ours.)
    set(_labels ${lib} ${A_LABELS})
    set_tests_properties(${lib}_${_name} PROPERTIES LABELS "${_labels}"
      ENVIRONMENT "QT_QPA_PLATFORM=${A_PLATFORM};QEL_TEST=1;LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;ASAN_OPTIONS=detect_leaks=0")
    if(A_TIMEOUT)
      set_tests_properties(${lib}_${_name} PROPERTIES TIMEOUT ${A_TIMEOUT})
    endif()
  endforeach()
endfunction()

# qel_add_program(<name> <sources>... LIBS <libs>...): a tool or benchmark
# that links only what it names.
function(qel_add_program name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# One test entry point per tier.
if(QEL_BUILD_TESTS)
  add_library(qel_testmain STATIC ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp
              ${PROJECT_SOURCE_DIR}/tests/common/TestUtil.h
              ${PROJECT_SOURCE_DIR}/tests/common/Fixture.cpp
              ${PROJECT_SOURCE_DIR}/tests/common/Fixture.h
              ${PROJECT_SOURCE_DIR}/tests/common/Gate.h)
  target_link_libraries(qel_testmain PUBLIC qel_core GTest::gtest GTest::gmock PRIVATE foundation)
  target_compile_definitions(qel_testmain PRIVATE QEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_library(qel_testmain_gui STATIC ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp
              ${PROJECT_SOURCE_DIR}/tests/common/Fixture.cpp)
  target_link_libraries(qel_testmain_gui PUBLIC qel_gui GTest::gtest GTest::gmock PRIVATE foundation)
  target_compile_definitions(qel_testmain_gui PRIVATE QEL_GUI_TESTS=1
    QEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
endif()

# Refuses a core library that links a GUI one, directly or through another
# of ours: a GUI library, Qt's Widgets or OpenGL modules, any OpenGL:: target,
# GL or GLU by plain name or file, or a generator expression naming any of
# them. Also refuses a core library built from a GUI folder's sources (ui/,
# views/, dialogs/, shell/, uiforms/, app/): such a folder needs a GUI
# library of its own. A GUI folder's core/ subfolder is core again (what the
# shell does without widgets lives in shell/core/). The message names the
# CMakeLists.txt to change.
function(qel_check_tiers)
  get_property(_core GLOBAL PROPERTY QEL_CORE_LIBS)
  get_property(_gui GLOBAL PROPERTY QEL_GUI_LIBS)
  set(_bad Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt::Widgets Qt::OpenGL Qt::OpenGLWidgets ${_gui})
  set(_badre "^(OpenGL::.*|GL|GLU|OpenGL|EGL|-l(GL|GLU|OpenGL|EGL)|.*/lib(GL|GLU|OpenGL|EGL)\\.(so|a)(\\..*)?)$")
  foreach(lib IN LISTS _core)
    get_target_property(_libdir ${lib} SOURCE_DIR)
    get_target_property(_sources ${lib} SOURCES)
    foreach(src IN LISTS _sources)
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${src})
      string(REGEX REPLACE "/(ui|views|dialogs|shell|uiforms|app)/core/" "/" _plain "/${_rel}")
      if(_plain MATCHES "/(ui|views|dialogs|shell|uiforms|app)/")
        message(FATAL_ERROR "${_libdir}/CMakeLists.txt: the core library ${lib} is built from ${_rel}, "
                            "a GUI folder's source; give the folder a GUI library of its own")
      endif()
    endforeach()
    set(_todo ${lib})
    set(_seen "")
    while(_todo)
      list(POP_FRONT _todo cur)
      if(cur IN_LIST _seen OR NOT TARGET ${cur})
        continue()
      endif()
      list(APPEND _seen ${cur})
      # Qt's and the system's imported targets have their own dependencies
      # (Qt Gui may bring GL along for its own use); only ours are walked.
      get_target_property(_imported ${cur} IMPORTED)
      if(_imported)
        continue()
      endif()
      get_target_property(_curdir ${cur} SOURCE_DIR)
      get_target_property(_type ${cur} TYPE)
      set(_links "")
      foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        if(_type STREQUAL "INTERFACE_LIBRARY" AND _prop STREQUAL "LINK_LIBRARIES")
          continue()
        endif()
        get_target_property(_l ${cur} ${_prop})
        if(_l)
          list(APPEND _links ${_l})
        endif()
      endforeach()
      foreach(l IN LISTS _links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        set(_why "")
        if(l MATCHES "\\$<")
          # A generator expression: any name in it counts.
          string(REGEX MATCHALL "[A-Za-z0-9_.+/-]+(::[A-Za-z0-9_.+-]+)?" _names "${l}")
          foreach(n IN LISTS _names)
            if(n IN_LIST _bad OR n MATCHES "${_badre}")
              set(_why "a generator expression naming ${n}")
            endif()
          endforeach()
        elseif(l IN_LIST _bad OR l MATCHES "${_badre}")
          set(_why "${l}")
        endif()
        if(_why)
          message(FATAL_ERROR "${_curdir}/CMakeLists.txt: the core library ${lib} links ${_why} "
                              "(through ${cur}); a core library links Qt Core and Gui only")
        endif()
        if(NOT l MATCHES "\\$<")
          list(APPEND _todo ${l})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# A unit built at an optimisation level of its own (a per-source -O option)
# does without the shared precompiled header, which is made at the
# project's level: GCC 12 crashes on units at -O3 that take one made at
# -O1. Run once every library is defined.
function(qel_pch_levels)
  if(NOT QEL_USE_PCH)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY QEL_ALL_LIBS)
  foreach(lib IN LISTS _libs)
    get_target_property(_sources ${lib} SOURCES)
    foreach(src IN LISTS _sources)
      get_source_file_property(_opts ${src} TARGET_DIRECTORY ${lib} COMPILE_OPTIONS)
      if(_opts MATCHES "(^|;)-O")
        set_source_files_properties(${src} TARGET_DIRECTORY ${lib} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# The libraries a tool or benchmark names in a "// links: a b c" line.
function(qel_program_links src out)
  file(STRINGS ${src} _line REGEX "^// links: " LIMIT_COUNT 1)
  if(NOT _line)
    message(FATAL_ERROR "${src} has no \"// links: <libraries>\" line")
  endif()
  string(REGEX REPLACE "^// links: *" "" _line "${_line}")
  separate_arguments(_libs UNIX_COMMAND "${_line}")
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()
