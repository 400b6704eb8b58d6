# The page chrome, sidebar and gestures: their rules, holders and the small
# service seams the chrome and the shared sheets read (velcore).
target_sources(velcore PRIVATE
  core/widgets/chrome/chrome_rules.h core/widgets/chrome/chrome_rules.cpp
  core/widgets/chrome/chrome_ports.h core/widgets/chrome/chrome_ports.cpp
  core/widgets/chrome/page_chrome.h core/widgets/chrome/page_chrome.cpp
  core/widgets/chrome/chrome_gestures.h core/widgets/chrome/chrome_gestures.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/chrome)
