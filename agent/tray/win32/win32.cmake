# The tray form and its dialogs on Windows: thin Win32 views on the presenters. Their pictures are
# the program's resources, drawn from the same pictures as the Qt views' at build time; a
# program that shows the tray form adds $<TARGET_OBJECTS:sv_agent_tray_resources> to its sources
# (a static library's resource object would be left out by the linker).
enable_language(RC)
find_program(SV_IMAGEMAGICK NAMES convert-im6.q16 convert REQUIRED)
set(tray_icon_files)
foreach(picture program receiver-connected receiver-not-connected)
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/tray-icons/${picture}.ico)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${SV_IMAGEMAGICK} -background none
                             ${PROJECT_SOURCE_DIR}/data/icons/${picture}.svg
                             -define icon:auto-resize=48,32,24,16 ${icon}
                     DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/${picture}.svg VERBATIM)
  list(APPEND tray_icon_files ${icon})
endforeach()

set(tray_win32_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(sv_agent_tray_resources OBJECT ${tray_win32_dir}/tray.rc)
set_source_files_properties(${tray_win32_dir}/tray.rc PROPERTIES OBJECT_DEPENDS
                                                                 "${tray_icon_files}")
target_include_directories(sv_agent_tray_resources PRIVATE ${tray_win32_dir}
                                                           ${CMAKE_CURRENT_BINARY_DIR}/tray-icons)

add_library(sv_agent_tray_win32 STATIC
            ${tray_win32_dir}/Win32AboutWindow.cpp ${tray_win32_dir}/Win32ShutDownWindow.cpp ${tray_win32_dir}/Win32TrayForm.cpp)
target_include_directories(sv_agent_tray_win32 PUBLIC ${tray_win32_dir})
target_link_libraries(sv_agent_tray_win32 PUBLIC sv_agent_tray_presenters sv_platform_win32 PRIVATE user32 gdi32
                                                                                  shell32)
