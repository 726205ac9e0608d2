# The application shell: window objects, the main loop, start-up and
# shutdown, the main window and its phases.
vex_test(app_test SOURCES winapp_test.cpp mainwnd_test.cpp winmain_test.cpp LIBS vexshell nobwriter vexworld vexshell)
add_dependencies(app_test vexdata vexsim phasehub)
# vexsim itself under faults and bad input.
vex_test(faults_test SOURCES faults_test.cpp LIBS platform)
add_dependencies(faults_test vexsim phasehub)
# vexsim on the deck with the data set's mouse script.
vex_test(mouseflight_test SOURCES mouseflight_test.cpp LIBS platform)
add_dependencies(mouseflight_test vexsim phasehub)
