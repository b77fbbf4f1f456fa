# The tray form's and its dialogs' presenters: state and rules on the agent core, no toolkit, so
# that every system's views stand on the same ones.
set(tray_presenter_sources AboutPresenter.cpp AgentDialogs.cpp ShutDownPresenter.cpp
                           TrayPresenter.cpp)
list(TRANSFORM tray_presenter_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(sv_agent_tray_presenters STATIC ${tray_presenter_sources})
target_include_directories(sv_agent_tray_presenters PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sv_agent_tray_presenters PUBLIC sv_agent_core)
