# The rules of media cards, artwork and rails, and the SVG path reader of
# the vector glyphs (velcore).
target_sources(velcore PRIVATE
  core/widgets/media/artwork_rules.h core/widgets/media/artwork_rules.cpp
  core/widgets/media/media_card_rules.h core/widgets/media/media_card_rules.cpp
  core/widgets/media/rail_snap.h core/widgets/media/rail_snap.cpp
  core/widgets/media/svg_path.h core/widgets/media/svg_path.cpp
)
