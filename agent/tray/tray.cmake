# The tray form and its dialogs: presenters on the agent core, thin Qt views, the icons built in.
target_link_libraries(sv_agent_tray PUBLIC sv_agent_core Qt6::Widgets Qt6::DBus)
qt_add_resources(sv_agent_tray tray_icons PREFIX /icons BASE ${PROJECT_SOURCE_DIR}/data/icons
  FILES ${PROJECT_SOURCE_DIR}/data/icons/program.svg
        ${PROJECT_SOURCE_DIR}/data/icons/receiver-connected.svg
        ${PROJECT_SOURCE_DIR}/data/icons/receiver-not-connected.svg)
target_link_libraries(sonavista PRIVATE sv_agent_tray)
