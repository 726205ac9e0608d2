# The application: window objects and the message loop, process start-up and
# shutdown, the main window and its phases.
target_sources(vexshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/winapp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwnd.cpp)
# The program's other subsystems and the libraries the shell starts.
target_link_libraries(vexshell PUBLIC
  vexworld vexcontrol vexrender vexnet vexcampaign
  padlink brieflib panelwnd panelgfx panelsvc paneltab
  panelhub hostlink video lobbykit settings graphics)
