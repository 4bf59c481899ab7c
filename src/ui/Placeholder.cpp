// Keeps the library non-empty until the first window lands.
namespace zarvel::ui { void placeholder() {} }
