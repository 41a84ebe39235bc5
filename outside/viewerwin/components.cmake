# The report window's outside components: publishing and the calculator.
outside_component(ZQRSDeployClient SOURCES viewerwin/deploy.cpp)
outside_component(TEVCalc SOURCES viewerwin/calc.cpp LIBS platform_ui)
