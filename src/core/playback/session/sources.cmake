target_sources(velcore PRIVATE
)
