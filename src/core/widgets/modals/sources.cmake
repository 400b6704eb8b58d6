# The modal stack, its routes and the modals' shared palette and motion
# (velcore).
target_sources(velcore PRIVATE
  core/widgets/modals/app_modal_tokens.h core/widgets/modals/app_modal_tokens.cpp
  core/widgets/modals/app_modal_route.h core/widgets/modals/app_modal_route.cpp
  core/widgets/modals/modal_controller.h core/widgets/modals/modal_controller.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/modals)
