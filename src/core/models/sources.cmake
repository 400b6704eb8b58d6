# The catalog model: items, sections, feeds, series and artists.
target_sources(velcore PRIVATE
)
