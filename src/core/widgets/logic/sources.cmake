# The visual kit's rules and state (velcore): sizes, placement, the modal
# stack and its routes, pending results of state panels.
target_sources(velcore PRIVATE
  core/widgets/logic/kit_enums.h
  core/widgets/logic/kit_rules.h core/widgets/logic/kit_rules.cpp
  core/widgets/logic/svg_path.h core/widgets/logic/svg_path.cpp
  core/widgets/logic/kit_metrics.h core/widgets/logic/kit_metrics.cpp
  core/widgets/logic/app_modal_tokens.h core/widgets/logic/app_modal_tokens.cpp
  core/widgets/logic/app_modal_route.h core/widgets/logic/app_modal_route.cpp
  core/widgets/logic/modal_controller.h core/widgets/logic/modal_controller.cpp
  core/widgets/logic/async_result.h core/widgets/logic/async_result.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/logic)
