# The tray form and its dialogs: thin Qt views on the presenters, the icons built in.
file(GLOB tray_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM tray_sources ${tray_presenter_sources})
add_library(sv_agent_tray STATIC ${tray_sources})
target_link_libraries(sv_agent_tray PUBLIC sv_agent_tray_presenters Qt6::Widgets Qt6::DBus)
qt_add_resources(sv_agent_tray tray_icons PREFIX /icons BASE ${PROJECT_SOURCE_DIR}/data/icons
  FILES ${PROJECT_SOURCE_DIR}/data/icons/program.svg
        ${PROJECT_SOURCE_DIR}/data/icons/receiver-connected.svg
        ${PROJECT_SOURCE_DIR}/data/icons/receiver-not-connected.svg)
target_link_libraries(sonavista PRIVATE sv_agent_tray)
