# The rooms of the source tree in the order they are built, each a folder with one CMakeLists.txt.
# The engine has no Qt; the window's rooms sit on top of it.
set(MORVANE_ENGINE_ROOMS
  core core/fs core/json core/records releases steam
  install/staging install/layout install/archive install/download install/transaction install commands launcher cli)
set(MORVANE_WINDOW_ROOMS app/widgets app/platform app)
# The engine's test folders, in the same order: the shared helpers first.
set(MORVANE_ENGINE_TEST_FOLDERS
  tests/support tests/core tests/core/fs tests/core/json tests/core/records tests/releases tests/steam
  tests/install/staging tests/install/layout tests/install/archive tests/install/transaction tests/install
  tests/commands tests/cli tests/launcher)
