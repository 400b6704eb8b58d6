# Media cards, artwork, glyphs and rails (velui).
target_sources(velui PRIVATE
  core/widgets/media/shared_textures.h core/widgets/media/shared_textures.cpp
  core/widgets/media/rounded_clip.h core/widgets/media/rounded_clip.cpp
  core/widgets/media/soft_shadow.h core/widgets/media/soft_shadow.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/media)
# The artwork's one pair of shaders, baked for every graphics API at build time.
qt_add_shaders(velui "vel_media_shaders"
  PREFIX "/velnoria"
  BASE core/widgets/media
  BATCHABLE
  SILENT
  FILES
    core/widgets/media/shaders/rounded_clip.vert
    core/widgets/media/shaders/rounded_clip_fill.frag
    core/widgets/media/shaders/rounded_clip_texture.frag
    core/widgets/media/shaders/rounded_clip_fill_interior.frag
    core/widgets/media/shaders/rounded_clip_texture_interior.frag
)
qt_target_qml_sources(velui QML_FILES
  core/widgets/media/ArtworkImage.qml
  core/widgets/media/GlassMediaCard.qml
  core/widgets/media/CardActionGroup.qml
  core/widgets/media/CardActionTip.qml
  core/widgets/media/GlassSectionHeader.qml
  core/widgets/media/ResumeFractionBar.qml
  core/widgets/media/ExplicitBadge.qml
  core/widgets/media/AdvisoryChip.qml
  core/widgets/media/HorizontalMediaRail.qml
)
