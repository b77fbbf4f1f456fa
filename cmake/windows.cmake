# The Windows build: common/, the platform interfaces with the system's text services, the
# simulated platform, the Windows backends, the agent's core, receiver and actions, the
# presenters of both programs and the virtual remote, with their tests. The Qt views and the
# Linux backends stay out.
set(CMAKE_AUTOMOC OFF)
# g++ 12 at -O3 warns falsely (-Wrestrict) inside std::string's copies.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
                        WINVER=0x0601)
# The programs depend on nothing beyond the system: the C++ runtime and winpthreads are linked in.
add_link_options(-static)

include(${CMAKE_CURRENT_LIST_DIR}/config-data.cmake)

add_subdirectory(platform)
add_subdirectory(common)
add_subdirectory(agent)
add_subdirectory(setup)
add_subdirectory(tools)
include(${PROJECT_SOURCE_DIR}/data/windows/package.cmake)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
