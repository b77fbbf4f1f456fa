# The tests built for Windows and run under Wine by ctest (through CMAKE_CROSSCOMPILING_EMULATOR),
# with GoogleTest built from Debian's googletest sources by the same toolchain: the unit tests on
# the simulated platform, and the Windows backends' own. The tests that drive the Qt views stay
# Linux-only: there is no Qt for Windows.
set(SV_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, as Debian's googletest package installs them")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SV_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(qt_view_tests tray/StatusNotifierExportTest.cpp tray/TrayWindowsTest.cpp
                  setup/DeviceSetupWindowTest.cpp setup/MapEditorWindowTest.cpp)
list(TRANSFORM qt_view_tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/unit/)
include(GoogleTest)

file(GLOB_RECURSE unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
list(FILTER unit_sources EXCLUDE REGEX "/unit/setup/")
list(REMOVE_ITEM unit_sources ${qt_view_tests})
add_executable(unit_tests ${unit_sources})
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit
                                              ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(unit_tests PRIVATE SV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(unit_tests PRIVATE sv_agent_tray_presenters sv_platform_sim GTest::gtest
                                         GTest::gtest_main)
# Listed when ctest starts, so that building needs no Wine.
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS unit TIMEOUT 60)

file(GLOB setup_unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/setup/*.cpp)
list(REMOVE_ITEM setup_unit_sources ${qt_view_tests})
add_executable(setup_unit_tests ${setup_unit_sources})
target_link_libraries(setup_unit_tests PRIVATE sv_setup_mapeditor_presenters sv_platform_sim
                                               GTest::gtest GTest::gtest_main)
gtest_discover_tests(setup_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS unit TIMEOUT 60)

# The Windows backends on Wine's services: the real file system here.
file(GLOB win32_integration_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32/*.cpp)
add_executable(win32_integration_tests ${win32_integration_sources})
target_include_directories(win32_integration_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32)
target_link_libraries(win32_integration_tests PRIVATE sv_platform_win32 sv_agent_receiver GTest::gtest
                                                      GTest::gtest_main)
# The program the process tests start.
add_executable(win32_started_child integration/win32/child/StartedChild.cpp)
target_link_options(win32_started_child PRIVATE -municode)
add_dependencies(win32_integration_tests sonavista-remote win32_started_child)
gtest_discover_tests(win32_integration_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS integration TIMEOUT 60)

# The agent's Win32 tray form and dialogs on Wine's window system, over the simulated platform.
file(GLOB win32_tray_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32/tray/*.cpp)
add_executable(win32_tray_tests ${win32_tray_sources} $<TARGET_OBJECTS:sv_agent_tray_resources>)
target_include_directories(win32_tray_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit
                                                   ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32)
target_link_libraries(win32_tray_tests PRIVATE sv_agent_tray_win32 sv_platform_sim GTest::gtest
                                               GTest::gtest_main)
gtest_discover_tests(win32_tray_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS integration TIMEOUT 60)

# The setup tool's Win32 windows on Wine's window system, over the simulated platform.
file(GLOB win32_setup_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32/setup/*.cpp)
add_executable(win32_setup_tests ${win32_setup_sources} $<TARGET_OBJECTS:sv_setup_resources>)
target_include_directories(win32_setup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/unit/setup)
target_link_libraries(win32_setup_tests PRIVATE sv_setup_mapeditor_win32 sv_platform_sim
                                                GTest::gtest GTest::gtest_main)
gtest_discover_tests(win32_setup_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS integration TIMEOUT 60)

# The real shut-down request ends every windowed program of the Wine prefix: labelled apart, and
# run last by scripts/test-windows.sh.
add_executable(win32_shutdown_test integration/win32/shutdown/Win32ShutDownTest.cpp)
target_include_directories(win32_shutdown_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32)
target_link_libraries(win32_shutdown_test PRIVATE sv_platform_win32 GTest::gtest GTest::gtest_main)
gtest_discover_tests(win32_shutdown_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS shutdown TIMEOUT 60)

# The installer and the zip (data/windows/package.cmake), installed and uninstalled silently in the
# test run's Wine prefix.
add_test(NAME WindowsInstaller
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/integration/win32/installer/installer_test.sh
                 ${sv_installer} ${sv_zip} ${PROJECT_SOURCE_DIR}/data/config)
set_tests_properties(WindowsInstaller PROPERTIES LABELS integration TIMEOUT 120)

# The real programs end to end under Wine, in a temporary installation: the agent driven by the
# virtual remote, with copies of a test window as the programs it starts.
add_executable(e2e_test_window e2e/win32/TestWindow.cpp)
target_link_options(e2e_test_window PRIVATE -municode -mwindows)
add_executable(win32_e2e_tests e2e/win32/AgentWin32E2ETest.cpp e2e/win32/SetupWin32E2ETest.cpp
                               e2e/win32/ChildProcess.cpp e2e/win32/Installation.cpp)
target_include_directories(win32_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/win32)
# The windows' libraries for their controls' ids and messages.
target_link_libraries(win32_e2e_tests PRIVATE sv_agent_tray_win32 sv_setup_device_win32
                                              sv_setup_mapeditor_win32 sv_platform_win32 sv_common
                                              GTest::gtest GTest::gtest_main)
add_dependencies(win32_e2e_tests sonavista keyloom sonavista-remote e2e_test_window)
gtest_discover_tests(win32_e2e_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS e2e TIMEOUT 120)

# The shut-down confirmation end to end: it ends every windowed program of the prefix, so it is
# labelled apart and run last, as the shut-down request's own test.
add_executable(win32_e2e_shutdown_test e2e/win32/ShutDownWin32E2ETest.cpp e2e/win32/ChildProcess.cpp
                                       e2e/win32/Installation.cpp)
target_include_directories(win32_e2e_shutdown_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/win32)
target_link_libraries(win32_e2e_shutdown_test PRIVATE sv_agent_tray_win32 sv_platform_win32
                                                      GTest::gtest GTest::gtest_main)
add_dependencies(win32_e2e_shutdown_test sonavista sonavista-remote e2e_test_window)
gtest_discover_tests(win32_e2e_shutdown_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS shutdown TIMEOUT 120)
