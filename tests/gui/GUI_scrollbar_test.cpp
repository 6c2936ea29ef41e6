// labels: unit
