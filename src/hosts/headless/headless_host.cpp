// Placeholder until the headless host is built.
