# The process's error paths need the application (QtGui) and the engine's
# warnings (QtQml); they go with the views' library.
target_sources(velui PRIVATE
  app/bootstrap/process_entry.h app/bootstrap/process_entry.cpp
)
