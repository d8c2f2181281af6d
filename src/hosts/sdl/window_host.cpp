// Placeholder until the window host is built.
