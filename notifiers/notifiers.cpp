// The per-file and long-lived notifiers.
