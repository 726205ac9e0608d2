# The request dispatcher and the key-action exports, and a key's way from
# the scripted keyboard through a headless flight to the dispatcher.
vex_test(keys_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mapinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyacts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keydata_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyflight_test.cpp
  LIBS vexshell vexworld vexshell)
add_dependencies(keys_test vexdata)
