// placeholder, replaced by the host
namespace velquin::host { int Placeholder() { return 0; } }
