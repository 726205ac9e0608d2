# Run by ctest before the tests (tests/support): the shader caches' folder,
# empty. Mesa makes a cache's own folder but not its parents.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
