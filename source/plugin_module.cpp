// The plug-in module is the core library linked whole; this unit only anchors the target.
