# Home: the page, its header, hero slider and placeholder (velui).
qt_target_qml_sources(velui QML_FILES
  features/home/HomeScreen.qml
  features/home/HomeHeader.qml
  features/home/HomeHeroSlider.qml
  features/home/HomeShimmer.qml
  features/home/RecentCardWithHistory.qml
)
