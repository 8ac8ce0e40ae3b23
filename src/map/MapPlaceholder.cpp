// The map library's first classes land next; an empty library still needs one source.
