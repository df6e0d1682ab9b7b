namespace skelvane_resources_placeholder { int unused = 0; }
