// The precompiled headers belong to this otherwise empty target.
