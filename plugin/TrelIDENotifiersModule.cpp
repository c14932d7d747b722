// The module's own translation unit; everything it exports (INITWIZARD0001 alone) comes from
// plugin_core, linked whole.
