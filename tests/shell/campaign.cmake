# The campaign played headless: vexsim's instant action and campaign turns,
# and whole campaigns in fresh processes with their saves.
vex_test(campflight_test SOURCES campflight_test.cpp LIBS platform campsession)
add_dependencies(campflight_test vexsim panelhub phasehub campturns campresave vex_testdata)
