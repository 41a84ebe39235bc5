# The report window's outside components: publishing and the calculator.
outside_component(ZQRSDeployClient SOURCES viewerwin/deploy.cpp)
outside_component(TEVCalc SOURCES viewerwin/calc.cpp LIBS platform_ui)
# The report export writes .xlsx through libxlsxwriter.
if(TARGET PkgConfig::XLSXWRITER)
  outside_component(VOSKExpImp80 SOURCES viewerwin/export.cpp LIBS platform_ui PkgConfig::XLSXWRITER)
endif()
# The chart window draws with Qt Charts.
if(TARGET Qt6::Charts)
  outside_component(ReportChart SOURCES viewerwin/chart.cpp LIBS platform_ui Qt6::Charts)
endif()
