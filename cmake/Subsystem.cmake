# Helpers shared by every subsystem folder. Each folder is one static library
# built from the sources in it; its tests live in <folder>/tests and form one
# GoogleTest binary labelled with the folder's name.

# Common compile settings and the Qt modules every library may use. All
# libraries link the same set so that one precompiled header serves them all.
add_library(qel_common INTERFACE)
target_include_directories(qel_common INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qel_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Threads::Threads)
target_compile_options(qel_common INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(QEL_USE_PCH)
  add_library(qel_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(qel_pch PUBLIC qel_common)
  target_precompile_headers(qel_pch PUBLIC
    <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QMap> <QtCore/QByteArray> <QtCore/QObject> <QtCore/QMutex>
    <QtGui/QImage> <vector> <string> <memory> <cmath> <cstdint> <cstdio>)
endif()

set_property(GLOBAL PROPERTY QEL_ALL_LIBS "")

# qel_add_library(<name> [DEPS <libs>...] [QT <extra Qt targets>...] [LIBS <other>...])
function(qel_add_library name)
  cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC qel_common ${A_DEPS} ${A_LIBS})
  if(QEL_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM qel_pch)
  endif()
  set_property(GLOBAL APPEND PROPERTY QEL_ALL_LIBS ${name})
endfunction()

# qel_add_tests(<lib> [LIBS <extra>...]): <folder>/tests/*.cpp as one binary.
function(qel_add_tests lib)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  set(t ${lib}_tests)
  add_executable(${t} ${_src})
  target_link_libraries(${t} PRIVATE ${lib} ${A_LIBS} qel_testmain)
  if(QEL_USE_PCH)
    target_precompile_headers(${t} REUSE_FROM qel_pch)
  endif()
  target_compile_definitions(${t} PRIVATE
    QEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${t}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${lib}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QEL_TEST=1")
endfunction()

# One test entry point for every test binary: a QApplication on the offscreen
# platform (unless a test run chose another), so widgets and images work.
if(QEL_BUILD_TESTS)
  add_library(qel_testmain STATIC ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp
              ${PROJECT_SOURCE_DIR}/tests/common/TestUtil.h
              ${PROJECT_SOURCE_DIR}/tests/common/Gate.h)
  target_link_libraries(qel_testmain PUBLIC qel_common GTest::gtest GTest::gmock)
endif()
