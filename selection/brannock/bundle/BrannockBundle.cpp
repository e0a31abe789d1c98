// The bundle's executable is the whole view library: its classes register
// with the runtime when the bundle is loaded, and the framework creates the
// principal class "Brannock" by name.
