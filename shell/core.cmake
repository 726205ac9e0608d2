# The core value types and the program-wide services every subsystem uses:
# lists, fixed point, positions, frames, matrices, identifiers, flags,
# references, the game clock, the random tables and the environment
# switches. Their state (the NetIds pool, the clock, the random tables)
# lives here, in the program.
target_sources(vexcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/belowterr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blocklist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gameclock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parkid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/randtab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/woflags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/woid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wopos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/woref.cpp)
