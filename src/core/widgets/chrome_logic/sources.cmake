# The page chrome, sidebar, gestures and shared sheets: their rules, holders
# and the small service seams they read (velcore).
target_sources(velcore PRIVATE
  core/widgets/chrome_logic/chrome_rules.h core/widgets/chrome_logic/chrome_rules.cpp
  core/widgets/chrome_logic/chrome_ports.h core/widgets/chrome_logic/chrome_ports.cpp
  core/widgets/chrome_logic/page_chrome.h core/widgets/chrome_logic/page_chrome.cpp
  core/widgets/chrome_logic/chrome_gestures.h core/widgets/chrome_logic/chrome_gestures.cpp
  core/widgets/chrome_logic/sheet_models.h core/widgets/chrome_logic/sheet_models.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/chrome_logic)
