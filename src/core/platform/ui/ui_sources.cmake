# The platform ports that drive windows (velui).
target_sources(velui PRIVATE
  core/platform/ui/window_fullscreen_port.h core/platform/ui/window_fullscreen_port.cpp
)
