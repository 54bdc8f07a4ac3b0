// Keeps the library non-empty until its modules arrive.
namespace zorval { int presentationLibraryAnchor = 0; }
