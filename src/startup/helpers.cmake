# files of this area: target_sources(torvin_core PRIVATE ...)
