# The setup tool's presenters: the windows' state and rules on common/ and the platform
# interfaces, no toolkit, so that every system's views stand on the same ones.
set(device_presenter_sources DeviceSetupPresenter.cpp MessageLayout.cpp SetupServices.cpp
                             SetupStartup.cpp SlotFace.cpp SlotLists.cpp SpeedSlider.cpp)
list(TRANSFORM device_presenter_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/device/)
add_library(sv_setup_device_presenters STATIC ${device_presenter_sources})
target_include_directories(sv_setup_device_presenters PUBLIC ${CMAKE_CURRENT_LIST_DIR}/device)
target_link_libraries(sv_setup_device_presenters PUBLIC sv_common sv_platform)

# The map editor's and the key editor's.
set(mapeditor_presenter_sources KeyEditorPresenter.cpp KeyPresses.cpp MapBuffer.cpp
                                MapEditorPresenter.cpp)
list(TRANSFORM mapeditor_presenter_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/mapeditor/)
add_library(sv_setup_mapeditor_presenters STATIC ${mapeditor_presenter_sources})
target_include_directories(sv_setup_mapeditor_presenters PUBLIC
                           ${CMAKE_CURRENT_LIST_DIR}/mapeditor)
target_link_libraries(sv_setup_mapeditor_presenters PUBLIC sv_setup_device_presenters)
